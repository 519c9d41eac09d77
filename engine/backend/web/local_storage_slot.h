// The browser's localStorage item that holds the settings document.
#pragma once

#include <string>

#include "engine/services/text_settings_store.h"

namespace pobbly {

class LocalStorageSlot : public SettingsSlot {
 public:
  explicit LocalStorageSlot(std::string item) : item_(std::move(item)) {}
  std::optional<std::string> read() override;
  bool write(const std::string& text) override;

 private:
  std::string item_;
};

}  // namespace pobbly
