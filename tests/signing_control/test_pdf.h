// A PDF for the signing control's tests, drawn with Qt.
#pragma once

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include <cstdint>
#include <vector>

namespace torvel::test {

// A4 pages, each with a heading ("Torvel page N") and a dark block.
inline std::vector<std::uint8_t> MakePdf(int pages) {
    QByteArray data;
    {
        QBuffer device(&data);
        device.open(QIODevice::WriteOnly);
        QPdfWriter writer(&device);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawText(QRect(40, 40, 480, 60), QStringLiteral("Torvel page %1").arg(page));
            painter.fillRect(QRect(40, 160, 300, 200), Qt::darkBlue);
        }
    }
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace torvel::test
