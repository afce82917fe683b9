// The signing control's interface. Every method the dialog calls sits at its position in the
// function table; the positions between are reserved, so the same declaration binds the
// platform's own control and ours.
//
// The dialog hands the control its start-up settings (their values are named in
// control_settings.h) before the document: every part shown (the document, the signer's
// certificate, the PIN field, the Sign button, the status line), the first page of a paged
// document (counted from 0) first, the document attached to its signature, the page fitted to
// the width, and the key-usage filter that offers signing certificates.
#pragma once

#include "platform/com.h"
#include "platform/guid.h"
#include "platform/interface.h"

// Byte arrays are VARIANTs holding a one-dimensional array of bytes with lower bound 0.
struct ISigningControl : IUnknown {
    // clang-format off
    TORVEL_SLOTS_BEGIN(3);
    TORVEL_RESERVED(3);
    TORVEL_RESERVED(4);
    TORVEL_RESERVED(5);
    TORVEL_RESERVED(6);
    TORVEL_RESERVED(7);
    TORVEL_RESERVED(8);
    TORVEL_RESERVED(9);
    TORVEL_RESERVED(10);
    TORVEL_RESERVED(11);
    TORVEL_RESERVED(12);
    TORVEL_RESERVED(13);
    TORVEL_SLOT(14, LoadDocument, (VARIANT document));
    TORVEL_RESERVED(15);
    TORVEL_SLOT(16, SaveDocument, (VARIANT* document));
    TORVEL_RESERVED(17);
    TORVEL_RESERVED(18);
    TORVEL_SLOT(19, SetCertificateFilter, (LONG kind, VARIANT values));
    TORVEL_RESERVED(20);
    TORVEL_RESERVED(21);
    TORVEL_RESERVED(22);
    TORVEL_RESERVED(23);
    TORVEL_RESERVED(24);
    TORVEL_RESERVED(25);
    TORVEL_RESERVED(26);
    TORVEL_RESERVED(27);
    TORVEL_RESERVED(28);
    TORVEL_SLOT(29, SetFirstPage, (LONG page));
    TORVEL_RESERVED(30);
    TORVEL_RESERVED(31);
    TORVEL_RESERVED(32);
    TORVEL_SLOT(33, ShowDocumentView, (LONG show));
    TORVEL_RESERVED(34);
    TORVEL_SLOT(35, ShowCertificateView, (LONG show));
    TORVEL_RESERVED(36);
    TORVEL_SLOT(37, ShowPinEntry, (LONG show));
    TORVEL_RESERVED(38);
    TORVEL_RESERVED(39);
    TORVEL_SLOT(40, ShowStatusLine, (LONG show));
    TORVEL_RESERVED(41);
    TORVEL_RESERVED(42);
    TORVEL_RESERVED(43);
    TORVEL_RESERVED(44);
    TORVEL_RESERVED(45);
    TORVEL_RESERVED(46);
    TORVEL_RESERVED(47);
    TORVEL_RESERVED(48);
    TORVEL_RESERVED(49);
    TORVEL_RESERVED(50);
    TORVEL_RESERVED(51);
    TORVEL_RESERVED(52);
    TORVEL_SLOT(53, ShowSignButton, (LONG show));
    TORVEL_RESERVED(54);
    TORVEL_RESERVED(55);
    TORVEL_RESERVED(56);
    TORVEL_RESERVED(57);
    TORVEL_RESERVED(58);
    TORVEL_RESERVED(59);
    TORVEL_RESERVED(60);
    TORVEL_RESERVED(61);
    TORVEL_RESERVED(62);
    TORVEL_RESERVED(63);
    TORVEL_RESERVED(64);
    TORVEL_RESERVED(65);
    TORVEL_RESERVED(66);
    TORVEL_RESERVED(67);
    TORVEL_RESERVED(68);
    TORVEL_RESERVED(69);
    TORVEL_RESERVED(70);
    TORVEL_SLOT(71, SetZoom, (LONG mode, double factor));
    TORVEL_RESERVED(72);
    TORVEL_SLOT(73, SetDetachedSignature, (LONG detached));
    TORVEL_RESERVED(74);
    TORVEL_RESERVED(75);
    TORVEL_RESERVED(76);
    TORVEL_RESERVED(77);
    TORVEL_RESERVED(78);
    TORVEL_RESERVED(79);
    TORVEL_RESERVED(80);
    TORVEL_RESERVED(81);
    TORVEL_RESERVED(82);
    TORVEL_RESERVED(83);
    TORVEL_RESERVED(84);
    TORVEL_RESERVED(85);
    TORVEL_RESERVED(86);
    TORVEL_RESERVED(87);
    TORVEL_RESERVED(88);
    TORVEL_RESERVED(89);
    TORVEL_RESERVED(90);
    TORVEL_RESERVED(91);
    TORVEL_RESERVED(92);
    TORVEL_RESERVED(93);
    TORVEL_RESERVED(94);
    TORVEL_RESERVED(95);
    TORVEL_RESERVED(96);
    TORVEL_RESERVED(97);
    TORVEL_SLOT(98, IsReady, (VARIANT_BOOL* ready));
    // clang-format on
};

TORVEL_DECLARE_IID(ISigningControl, "{CBBABF77-D183-11D2-819C-00001C011F1D}")
inline constexpr CLSID CLSID_CSigningControl =
    ::torvel::GuidLiteral("{CBBABF89-D183-11D2-819C-00001C011F1D}");
