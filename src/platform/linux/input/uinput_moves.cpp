// SPDX-License-Identifier: MIT
#include "platform/linux/input/uinput_moves.h"

#include <cmath>

namespace lumeto::linux_platform {

namespace {

int sign(double value) {
    return value > 0.0 ? 1 : (value < 0.0 ? -1 : 0);
}

// The step along one axis toward `wanted`, held at 0 unless it goes the way the fractional
// move does.
int alongMove(int wanted, double fractional) {
    return sign(static_cast<double>(wanted)) == sign(fractional) ? wanted : 0;
}

}  // namespace

void UinputMoves::begin() {
    target_ = Point{};
    position_ = IntegerMove{};
}

bool UinputMoves::accepts(Point move) const {
    const double x = target_.x + move.x;
    const double y = target_.y + move.y;
    // Written so that NaN fails too.
    return std::abs(x) <= maxOffset && std::abs(y) <= maxOffset;
}

std::optional<IntegerMove> UinputMoves::next(Point move) {
    target_.x += move.x;
    target_.y += move.y;
    const auto roundedX = static_cast<int>(std::lround(target_.x));
    const auto roundedY = static_cast<int>(std::lround(target_.y));

    const bool headsBack =
        static_cast<double>(position_.dx) * move.x + static_cast<double>(position_.dy) * move.y <
        0.0;
    IntegerMove step;
    if (roundedX == 0 && roundedY == 0 && headsBack) {
        // Back at the start: cancel whatever the path has added up to.
        step = IntegerMove{-position_.dx, -position_.dy};
    } else {
        step.dx = alongMove(roundedX - position_.dx, move.x);
        step.dy = alongMove(roundedY - position_.dy, move.y);
        if (step == IntegerMove{}) {
            if (std::abs(move.x) >= std::abs(move.y)) {
                step.dx = sign(move.x);
            } else {
                step.dy = sign(move.y);
            }
        }
    }
    if (step == IntegerMove{}) {
        return std::nullopt;
    }
    position_.dx += step.dx;
    position_.dy += step.dy;
    return step;
}

}  // namespace lumeto::linux_platform
