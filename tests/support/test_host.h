// A minihost host for unit tests, with the module connected in-process.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/host.h"
#include "entry/module_records.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    // Starts a fresh host with the given settings (replacing the current one).
    void start(mh::HostSettings settings) {
        host_.reset();
        host_ = std::make_unique<mh::Host>(std::move(settings));
        host_->log().sink = [](const std::string&) {};
        mcn_main(host_->context(), nullptr);
        host_->begin_step();
    }

    mh::Host& host() { return *host_; }
    std::string log() const { return host_->log().contents(); }

    std::unique_ptr<mh::Host> host_;
};
