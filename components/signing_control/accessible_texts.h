// What assistive tools say about the dialog's parts: a name and a description for each control,
// the PDF page's text behind its image, and status changes announced as they happen.
#pragma once

#include <QCoreApplication>
#include <QString>

class QLabel;
class QWidget;

namespace torvel::signing_control {

class AccessibleTexts {
    Q_DECLARE_TR_FUNCTIONS(AccessibleTexts)

  public:
    // Names and describes the children of `root` that have an object name of the table.
    static void Describe(QWidget* root);
    // The page image reads as "Page n of m" with the page's text as its description, so a
    // screen reader reaches the words of the PDF and not only its picture.
    static void DescribePage(QLabel* image, const QString& page_number, const QString& text);
    // Tells assistive tools that the status line now says something else.
    static void Announce(QLabel* status);
};

}  // namespace torvel::signing_control
