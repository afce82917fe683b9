// The signatures a PDF already holds, as the dialog lists them: who signed, when, and whether
// each still matches the bytes it covers (Poppler's check; whether the signer's certificate is
// trusted is not judged here).
#pragma once

#include <QString>

namespace Poppler {
class Document;
}

namespace torvel::signing_control {

// One line per signature, in the document's order; empty when it holds none.
QString ExistingSignaturesText(const Poppler::Document& pdf);

}  // namespace torvel::signing_control
