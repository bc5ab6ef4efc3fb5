/*
 * Instantiates the header's load and save templates for CSettingsFile, so callers holding only its
 * forward declaration can use both.
 */
#include "settings/option_catalogue.h"

#include "settings/settings_file.h"

void LoadOptionChecks(const CSettingsFile& store, const std::function<void(UINT id)>& tick) {
  LoadOptionChecksFrom(store, tick);
}

void SaveOptionChecks(const std::function<bool(UINT id)>& isTicked, CSettingsFile& store,
                      const std::function<void(BYTE rdsValue)>& afterRds) {
  SaveOptionChecksTo(isTicked, store, afterRds);
}
