#include "HostedPlugin.h"

#include <gtest/gtest.h>
