#include "editor/frame.h"

#include <gtest/gtest.h>
