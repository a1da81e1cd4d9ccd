// SPDX-License-Identifier: MIT
#pragma once

// Where the running Lumeto answers on the session bus.
namespace lumeto::bus {

inline constexpr const char* serviceName = "org.lumeto.Lumeto";
inline constexpr const char* objectPath = "/org/lumeto/Lumeto";
inline constexpr const char* interfaceName = "org.lumeto.Lumeto1";

// A refused argument; the message is a sentence for the user.
inline constexpr const char* invalidArgumentError = "org.lumeto.Lumeto1.Error.InvalidArgument";
// ShowPanel on the headless engine.
inline constexpr const char* noPanelError = "org.lumeto.Lumeto1.Error.NoPanel";

// The longest pause, in seconds (7 days); the shortest is 1 s.
inline constexpr unsigned maxPauseSeconds = 7u * 24u * 3600u;

}  // namespace lumeto::bus
