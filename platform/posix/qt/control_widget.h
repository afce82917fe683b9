// How a component shows its user interface in a dialog on this platform: beside its own
// interface it offers IControlWidget, and the dialog's host window asks it for a Qt widget.
#pragma once

#include <QEvent>

#include "platform/com.h"
#include "platform/guid.h"
#include "platform/interface.h"

class QWidget;

struct IControlWidget : IUnknown {
    TORVEL_SLOTS_BEGIN(3);
    // Creates the control's widget as a child of `parent`, which owns it from then on: the
    // control keeps only a guarded pointer and must cope with the widget going first. The
    // host window lays the widget out over its whole area.
    TORVEL_SLOT(3, CreateWidget, (QWidget * parent, QWidget** widget));
};

// Posted by a control's widget to its window when the control changed in a way the dialog
// looks for on its timer (it became ready): the window runs its timers' handlers at once rather
// than at their next tick, so OK is not a second late.
inline constexpr QEvent::Type kControlChangedEvent =
    static_cast<QEvent::Type>(QEvent::User + 0x7C1);

TORVEL_DECLARE_IID(IControlWidget, "{C9A3A5AD-9B3F-4FB2-A5D6-A81A6602939D}")
