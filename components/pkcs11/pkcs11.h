// The PKCS#11 declarations, as p11-kit ships them.
#pragma once

#include <p11-kit/pkcs11.h>
