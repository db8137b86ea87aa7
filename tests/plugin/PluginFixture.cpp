#include "tests/plugin/PluginFixture.h"

extern "C" void KORVPluginMain(korvel::HostResolver resolver);

namespace korvel {

void PluginFixture::SetUpTestSuite() {
  static const bool loaded = [] {
    KORVPluginMain(HostResolve);
    return true;
  }();
  (void)loaded;
}

}  // namespace korvel
