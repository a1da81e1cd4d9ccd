// SPDX-License-Identifier: MIT
#include "app/cli/lumeto_client.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

#include "app/bus/bus_names.h"

namespace lumeto::cli {

namespace {

constexpr std::uint64_t defaultTimeoutMicroseconds = 5'000'000;
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

const std::function<int(sd_bus_message*)> noArguments = [](sd_bus_message*) { return 0; };

std::string errnoText(int negativeErrno) {
    return std::strerror(-negativeErrno);
}

// What a failed call means for the commands.
CallError callErrorOf(int result, const sd_bus_error& error) {
    CallError failure;
    if (sd_bus_error_has_names(&error, "org.freedesktop.DBus.Error.ServiceUnknown",
                               "org.freedesktop.DBus.Error.NameHasNoOwner")) {
        failure.kind = CallError::Kind::notRunning;
    } else if (result == -ETIMEDOUT ||
               sd_bus_error_has_names(&error, "org.freedesktop.DBus.Error.NoReply",
                                      "org.freedesktop.DBus.Error.Timeout")) {
        failure.kind = CallError::Kind::noAnswer;
    } else {
        failure.kind = CallError::Kind::failed;
    }
    failure.message = error.message != nullptr ? std::string(error.message) : errnoText(result);
    return failure;
}

CallError localFailure(int result) {
    return {.kind = CallError::Kind::failed, .message = errnoText(result)};
}

}  // namespace

std::unique_ptr<LumetoClient> LumetoClient::connect(std::string& whyNot) {
    sd_bus* bus = nullptr;
    const int result = sd_bus_open_user(&bus);
    if (result < 0) {
        whyNot = errnoText(result);
        return nullptr;
    }
    return std::unique_ptr<LumetoClient>(new LumetoClient(bus));
}

LumetoClient::LumetoClient(sd_bus* bus)
    : bus_(bus), timeoutMicroseconds_(defaultTimeoutMicroseconds) {}

LumetoClient::~LumetoClient() {
    sd_bus_slot_unref(ownerSlot_);
    sd_bus_slot_unref(changedSlot_);
    sd_bus_flush_close_unref(bus_);
}

void LumetoClient::setTimeout(std::chrono::milliseconds timeout) {
    const auto milliseconds = std::max<std::chrono::milliseconds::rep>(1, timeout.count());
    timeoutMicroseconds_ = static_cast<std::uint64_t>(milliseconds) * 1000U;
}

CallError LumetoClient::callLumeto(const char* interface, const char* member,
                                   const std::function<int(sd_bus_message*)>& append,
                                   sd_bus_message** reply) {
    sd_bus_message* message = nullptr;
    int result = sd_bus_message_new_method_call(bus_, &message, bus::serviceName, bus::objectPath,
                                                interface, member);
    if (result >= 0) {
        result = append(message);
    }
    if (result < 0) {
        sd_bus_message_unref(message);
        return localFailure(result);
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* answer = nullptr;
    result = sd_bus_call(bus_, message, timeoutMicroseconds_, &error, &answer);
    sd_bus_message_unref(message);
    CallError failure;
    if (result < 0) {
        failure = callErrorOf(result, error);
    } else if (reply != nullptr) {
        *reply = answer;
        answer = nullptr;
    }
    sd_bus_message_unref(answer);
    sd_bus_error_free(&error);
    return failure;
}

std::optional<BusMap> LumetoClient::mapAnswer(const char* interface, const char* member,
                                              const std::function<int(sd_bus_message*)>& append,
                                              CallError& error) {
    sd_bus_message* reply = nullptr;
    error = callLumeto(interface, member, append, &reply);
    if (error) {
        return std::nullopt;
    }
    BusMap map;
    const int result = readBusMap(reply, map);
    sd_bus_message_unref(reply);
    if (result <= 0) {
        error = {.kind = CallError::Kind::failed,
                 .message = std::string(member) + " answered with something other than a{sv}"};
        return std::nullopt;
    }
    return map;
}

std::optional<BusMap> LumetoClient::properties(CallError& error) {
    return mapAnswer(
        propertiesInterface, "GetAll",
        [](sd_bus_message* message) {
            return sd_bus_message_append_basic(message, 's', bus::interfaceName);
        },
        error);
}

std::optional<BusMap> LumetoClient::statistics(CallError& error) {
    return mapAnswer(bus::interfaceName, "GetStatistics", noArguments, error);
}

CallError LumetoClient::setEnabled(bool enabled) {
    return callLumeto(bus::interfaceName, "SetEnabled", [enabled](sd_bus_message* message) {
        const int flag = enabled ? 1 : 0;
        return sd_bus_message_append_basic(message, 'b', &flag);
    });
}

CallError LumetoClient::pause(std::uint32_t seconds) {
    return callLumeto(bus::interfaceName, "Pause", [seconds](sd_bus_message* message) {
        return sd_bus_message_append_basic(message, 'u', &seconds);
    });
}

CallError LumetoClient::pauseUntil(const std::string& isoTime) {
    return callLumeto(bus::interfaceName, "PauseUntil", [&isoTime](sd_bus_message* message) {
        return sd_bus_message_append_basic(message, 's', isoTime.c_str());
    });
}

CallError LumetoClient::pauseUntilTomorrow() {
    return callLumeto(bus::interfaceName, "PauseUntilTomorrow", noArguments);
}

CallError LumetoClient::resume() {
    return callLumeto(bus::interfaceName, "Resume", noArguments);
}

CallError LumetoClient::showPanel() {
    return callLumeto(bus::interfaceName, "ShowPanel", noArguments);
}

struct LumetoClient::Signals {
    static int ownerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int propertiesChanged(sd_bus_message* message, void* self, sd_bus_error* error);
};

bool LumetoClient::watch(std::function<void(bool)> onOwnerChanged,
                         std::function<void(const BusMap&)> onChanged, std::string& whyNot) {
    onOwnerChanged_ = std::move(onOwnerChanged);
    onChanged_ = std::move(onChanged);
    const std::string ownerRule =
        std::string(
            "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
            "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
        bus::serviceName + "'";
    const std::string changedRule = std::string(
                                        "type='signal',interface='org.freedesktop.DBus.Properties',"
                                        "member='PropertiesChanged',path='") +
                                    bus::objectPath + "',arg0='" + bus::interfaceName + "'";
    int result =
        sd_bus_add_match(bus_, &ownerSlot_, ownerRule.c_str(), &Signals::ownerChanged, this);
    if (result >= 0) {
        result = sd_bus_add_match(bus_, &changedSlot_, changedRule.c_str(),
                                  &Signals::propertiesChanged, this);
    }
    if (result < 0) {
        whyNot = errnoText(result);
        return false;
    }
    // The owner now; the matches above keep it current from here on.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    result = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "GetNameOwner", &error, &reply, "s",
                                bus::serviceName);
    if (result >= 0) {
        const char* owner = nullptr;
        if (sd_bus_message_read_basic(reply, 's', &owner) >= 0 && owner != nullptr) {
            owner_ = owner;
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return true;
}

int LumetoClient::Signals::ownerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* client = static_cast<LumetoClient*>(self);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0 ||
        newOwner == nullptr) {
        return 0;
    }
    client->owner_ = newOwner;
    if (client->onOwnerChanged_) {
        client->onOwnerChanged_(!client->owner_.empty());
    }
    return 0;
}

int LumetoClient::Signals::propertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* client = static_cast<LumetoClient*>(self);
    const char* sender = sd_bus_message_get_sender(message);
    if (client->owner_.empty() || sender == nullptr || client->owner_ != sender) {
        return 0;
    }
    const char* interface = nullptr;
    BusMap changed;
    if (sd_bus_message_read_basic(message, 's', &interface) < 0 ||
        readBusMap(message, changed) < 0) {
        return 0;
    }
    if (client->onChanged_) {
        client->onChanged_(changed);
    }
    return 0;
}

bool LumetoClient::dispatchFor(std::optional<std::chrono::milliseconds> timeout,
                               std::string& whyNot) {
    const auto processAll = [this] {
        for (;;) {
            const int processed = sd_bus_process(bus_, nullptr);
            if (processed <= 0) {
                return processed;
            }
        }
    };
    int result = processAll();
    if (result >= 0) {
        const auto microseconds =
            timeout
                ? static_cast<std::uint64_t>(std::max<long long>(
                      0, std::chrono::duration_cast<std::chrono::microseconds>(*timeout).count()))
                : UINT64_MAX;
        result = sd_bus_wait(bus_, microseconds);
        result = result == -EINTR ? 0 : result;
    }
    if (result >= 0) {
        result = processAll();
    }
    if (result < 0) {
        whyNot = errnoText(result);
        return false;
    }
    return true;
}

}  // namespace lumeto::cli
