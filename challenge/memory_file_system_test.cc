#include "challenge/memory_file_system.h"

#include <gtest/gtest.h>
