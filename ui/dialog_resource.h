// Dialog resource 104, the signing dialog, as both platforms build it.
#pragma once

#include "platform/window.h"

namespace torvel {

// Describes the dialog that CHostDlg::DoModal runs; the handler finds its buttons by these ids and
// passes the same ids to EndDialog as the result.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Starting places only: once the control has started, CHostDlg::Layout moves and resizes both
// buttons from the client area's bottom right corner.
inline constexpr DialogButtonTemplate kSigningDialogButtons[] = {
    {.id = kIdOk, .text = u"OK", .x = 431, .y = 327, .width = 50, .height = 16, .is_default = true},
    {.id = kIdCancel,
     .text = u"Cancel",
     .x = 496,
     .y = 327,
     .width = 50,
     .height = 16,
     .is_default = false},
};

inline constexpr DialogTemplate kSigningDialog = {
    .resource_id = 104,
    .caption = u"Brellin",
    .x = 0,
    .y = 0,
    .width = 553,
    .height = 350,
    .overlapped_frame = true,
    .font_points = 8,
    .font_face = u"MS Sans Serif",
    .buttons = kSigningDialogButtons,
};

}  // namespace torvel
