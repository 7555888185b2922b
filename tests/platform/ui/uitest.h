#pragma once
// Helpers of the window toolkit tests.

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include "platform/failure.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "support/fixtures.h"

namespace uitest {

// Collects the responder's problem reports instead of failing the test, for
// the tests about those reports; the failing hook comes back afterwards.
class CapturedProblems {
public:
    CapturedProblems() {
        platform::ui::Responder::setFailureHook(
            [this](const QString& problem) { m_problems << problem; });
    }
    ~CapturedProblems() {
        platform::ui::Responder::setFailureHook(
            [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
    }
    const QStringList& problems() const { return m_problems; }

private:
    QStringList m_problems;
};

// Every test leaves no window and no end hook behind.
class UiTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::ui::Forms::DestroyAll();
        platform::ui::Forms::SetEndHook({});
    }
};

// The failure number an action throws, 0 when it throws none.
template <class F>
long FailureNumber(F&& action) {
    try {
        action();
    } catch (const platform::Failure& f) {
        return f.number();
    }
    return 0;
}

}  // namespace uitest
