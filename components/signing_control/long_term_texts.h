// The sentences that tell the user how long a signature stays verifiable: the level it will
// get before signing, with what a failed step would leave, and the level it got afterwards,
// with why it fell short.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "components/signing_control/long_term_settings.h"
#include "components/signing_control/long_term_signature.h"

namespace torvel::signing_control {

class LongTermTexts {
    Q_DECLARE_TR_FUNCTIONS(LongTermTexts)

  public:
    // Before signing: the level `settings` aim for (as SettingsFor made them for the document)
    // and what the policy does when a step fails; `container_without_data` when the settings
    // ask for validation data that a signature container cannot hold.
    static QString Aim(const LongTermSettings& settings, bool container_without_data);
    // After signing: the level reached, and why it fell short of the aim.
    static QString Reached(const LongTermReport& report);
    // Why nothing was signed, when the policy refused.
    static QString Refused(const LongTermReport& report);
    // Why a step failed, with the service or certificate concerned.
    static QString Reason(const longterm::Error& error);
};

}  // namespace torvel::signing_control
