/*
 * Draws one page of an open PDF at a resolution taken from the view's width or from the dpi asked
 * for, and reads its text.
 */
#include "components/signing_control/page_rendering.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

namespace torvel::signing_control {
namespace {

constexpr double kSmallestDpi = 4.0;
constexpr double kLargestDpi = 1200.0;
constexpr double kPointsPerInch = 72.0;

}  // namespace

RenderedPage RenderPage(Poppler::Document& pdf, const PageRequest& request) {
    RenderedPage rendered{.request = request};
    const std::unique_ptr<Poppler::Page> page = pdf.page(request.page);
    const QSizeF points = page ? page->pageSizeF() : QSizeF();
    // A page that does not exist has an empty size as well, so `page` is not null below this.
    if (points.isEmpty())
        return rendered;
    // A page 612 points wide in an 816 pixel view gives 816 * 72 / 612 = 96 dpi; a width of 0
    // gives 0, raised to 4.
    const double dpi = std::clamp(
        request.fit_width ? request.viewport_width * kPointsPerInch / points.width() : request.dpi,
        kSmallestDpi, kLargestDpi);
    rendered.image = page->renderToImage(dpi, dpi);
    rendered.text = page->text(QRectF());
    return rendered;
}

}  // namespace torvel::signing_control
