// The one interface of the test component: it tells which object answered.
#pragma once

#include "platform/com.h"
#include "platform/guid.h"
#include "platform/interface.h"

struct ITinyProbe : IUnknown {
    TORVEL_SLOTS_BEGIN(3);
    TORVEL_SLOT(3, Answer, (LONG * value));
};

TORVEL_DECLARE_IID(ITinyProbe, "{7E57C1A5-0000-4000-8000-0000000000A1}")

// What the component's object answers.
constexpr LONG kTinyComponentAnswer = 42;
