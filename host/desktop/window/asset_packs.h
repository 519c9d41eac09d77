// Which asset pack the desktop program reads: the Chinese pack (the game's own) or the English
// one beside it, from the installation or from the source tree.
#pragma once

#include <functional>
#include <string>

namespace pobbly {

// "en" when the environment's locale asks for English (the first set of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG starts with "en"), else "zh": Chinese stays the default.
std::string languageFromEnvironment(const std::function<const char*(const char*)>& getenv);

// The folder of the Chinese pack: <prefix>/share/pobbly/pack beside an installed program
// (<prefix>/bin or <prefix>/games), else the source tree's assets/pack.
std::string defaultPackDir();

// The pack of the language: the Chinese pack itself, or the English pack beside it
// (<pack>-en) when it is there.
std::string packForLanguage(const std::string& chinesePack, const std::string& lang);

}  // namespace pobbly
