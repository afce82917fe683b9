// How a component shows its user interface in a dialog on this platform: beside its own
// interface it offers IControlWidget, and the dialog's host window asks it for a Qt widget.
#pragma once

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

TORVEL_DECLARE_IID(IControlWidget, "{C9A3A5AD-9B3F-4FB2-A5D6-A81A6602939D}")
