// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/integration/spawned_process.h"

namespace lumeto::testing {

// The scripted HTTP server on 127.0.0.1 (update_server.py), started here and stopped by its
// process id. Routes can be added at any time; each request reads them afresh.
class UpdateServer {
  public:
    // Plain HTTP; HTTPS when given a certificate and its key (PEM files).
    explicit UpdateServer(std::string workDirectory, std::string certificate = {},
                          std::string key = {})
        : routesPath_(workDirectory + "/routes.json"),
          requestLogPath_(workDirectory + "/requests.log"),
          scheme_(certificate.empty() ? "http" : "https") {
        writeRoutes();
        std::vector<std::string> argv{"/usr/bin/python3", LUMETO_UPDATE_SERVER_SCRIPT, routesPath_,
                                      requestLogPath_};
        if (!certificate.empty()) {
            argv.push_back(std::move(certificate));
            argv.push_back(std::move(key));
        }
        SpawnedProcess::Options options;
        options.captureStdout = true;
        process_ = std::make_unique<SpawnedProcess>(std::move(argv), options);
        const std::string line = process_->readStdoutLine();
        try {
            port_ = std::stoi(line);
        } catch (const std::exception&) {
            ADD_FAILURE() << "the update server printed no port: '" << line << "'";
        }
    }

    bool isRunning() const { return port_ > 0 && process_->isRunning(); }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Adds or replaces the answer at `path` (see update_server.py for the fields).
    void route(const std::string& path, nlohmann::json answer) {
        routes_[path] = std::move(answer);
        writeRoutes();
    }
    // Serves `bytes` at `path`, kept in a file beside the routes.
    void serveBytes(const std::string& path, const std::string& bytes) {
        const std::string file = routesPath_ + ".body" + std::to_string(bodyFiles_++);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        route(path, {{"body_file", file}});
    }

    // "GET /path" lines, in the order the server saw them.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::ifstream log(requestLogPath_);
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    void stop() { process_->stop(); }

  private:
    void writeRoutes() const {
        const std::string temporary = routesPath_ + ".new";
        std::ofstream(temporary, std::ios::trunc) << routes_.dump();
        std::filesystem::rename(temporary, routesPath_);
    }

    std::string routesPath_;
    std::string requestLogPath_;
    std::string scheme_;
    nlohmann::json routes_ = nlohmann::json::object();
    int bodyFiles_ = 0;
    int port_ = 0;
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace lumeto::testing
