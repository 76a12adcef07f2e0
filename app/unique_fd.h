#pragma once
#include "platform/core/unique_fd.h"

namespace qb::app {
using core::UniqueFd;
} // namespace qb::app
