#include "KestImageCore/KestVipsBridge.h"
