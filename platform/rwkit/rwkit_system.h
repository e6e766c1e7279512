#pragma once

namespace rwkit {
} // namespace rwkit
