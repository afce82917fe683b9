// Drawing a PDF page for the view, on the worker thread: the picture at the size the view asks
// for and the page's text for screen readers, so the window's thread only puts them on screen.
#pragma once

#include <QImage>
#include <QString>

namespace Poppler {
class Document;
}

namespace torvel::signing_control {

// The page to draw and how large: fitting `viewport_width` pixels, or at `dpi`.
struct PageRequest {
    int page = 0;
    bool fit_width = true;
    int viewport_width = 0;
    double dpi = 0;

    bool operator==(const PageRequest&) const = default;
};

struct RenderedPage {
    PageRequest request;
    // Empty when the page cannot be drawn.
    QImage image;
    QString text;
};

// Only one thread at a time may use `pdf`: the worker's.
RenderedPage RenderPage(Poppler::Document& pdf, const PageRequest& request);

}  // namespace torvel::signing_control
