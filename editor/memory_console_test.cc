#include "editor/memory_console.h"

#include <gtest/gtest.h>
