// The precompiled headers of a test executable: the module's, and the test frameworks'.
#pragma once

#include "precompiled.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if __has_include(<QTest>)
#include <QTest>
#endif
