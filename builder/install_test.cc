#include "builder/install.h"
