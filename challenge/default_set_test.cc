#include "challenge/default_set.h"

#include <gtest/gtest.h>
