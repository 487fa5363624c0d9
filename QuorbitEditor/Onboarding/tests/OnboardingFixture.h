/*
 * Gives an onboarding test its own surroundings: two settings stores in a temporary folder, a
 * notification centre, an event collector, and openers that only write down what they were asked
 * to open. SetUp hands raw pointers to these members to the installed services, so TearDown resets
 * the services before the members are destroyed. Tests act through the onboarding code and then
 * read the results from the stores, the opened list and the counters.
 */
#pragma once

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"
#include "TestSupport/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The onboarding over stores, a notification centre, openers and counters of the test's own.
class OnboardingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        defaults =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        shared =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("shared.plist")));
        OnboardingServices services;
        services.defaults = defaults.get();
        services.shared = shared.get();
        services.center = &center;
        services.collector = &collector;
        // Both openers add to one list, so a prefix tells them apart: tag X becomes redirect:X
        // here and help:X below.
        services.openRedirect = [this](const QString& tag) {
            opened << QStringLiteral("redirect:") + tag;
        };
        services.openHelp = [this](const QString& tag) { opened << QStringLiteral("help:") + tag; };
        OnboardingServices::install(services);
        refreshes =
            center.addObserver(QString::fromLatin1(Onboarding::kRefreshOnboardingList), nullptr,
                               [this](const Platform::Notification&) { ++refreshCount; });
    }
    void TearDown() override {
        refreshes.remove();
        OnboardingServices::reset();
    }

    int eventCount(const QString& key) const {
        int count = 0;
        for (const auto& event : collector.recordedEvents())
            count += event.key == key && event.category == QLatin1String("Onboarding");
        return count;
    }

    // Declared before the stores and so destroyed after them, since their files lie in it.
    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<Platform::UserDefaults> shared;
    Platform::NotificationCenter center;
    DataCollector collector;
    QStringList opened;
    int refreshCount = 0;
    Platform::ObserverToken refreshes;
};
