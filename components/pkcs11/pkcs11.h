// The PKCS#11 declarations, as p11-kit ships them, without its TRUE and FALSE macros (the
// component model declares those names as constants).
#pragma once

#ifndef CK_DISABLE_TRUE_FALSE
#define CK_DISABLE_TRUE_FALSE
#endif
#include <p11-kit/pkcs11.h>
