// hostsim PLUGIN: loads the plug-in as the current host and prints what it did.
#include <cstdio>
#include <string>

#include "hostsim/host.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostsim PLUGIN\n");
    return 2;
  }
  std::optional<std::string> failure;
  {
    // ZVKDEBUG is left as the caller set it, so the debugging lines can be asked for.
    hostsim::HostOptions options;
    options.unsetEnvironment.clear();
    hostsim::Host host(options);
    failure = host.Load(argv[1]);
    if (!failure) {
      auto level = host.ReportedLevel();
      std::printf("%s: %zu classes registered, interface level %s\n", argv[1], host.Classes().size(),
                  level ? std::to_string(*level).c_str() : "not reported");
      std::printf("host version: %.2f\n", hostsim::kCurrentHostVersion);
      std::printf("interface level: %s\n", level ? std::to_string(*level).c_str() : "not reported");
      for (const auto& registered : host.Classes()) {
        std::printf("class %s: %zu properties, %zu methods, %zu shared properties, %zu shared methods, "
                    "%zu constants\n",
                    registered.name.c_str(), registered.properties.size(), registered.methods.size(),
                    registered.sharedProperties.size(), registered.sharedMethods.size(),
                    registered.constants.size());
      }
      auto lines = host.LogLines();
      std::printf("diagnostic lines: %zu\n", lines.size());
      for (const auto& line : lines) std::printf("  %s\n", line.c_str());
      auto leaks = host.Leaks();
      std::printf("leaks: %s\n", leaks.Clean() ? "none" : std::to_string(leaks.lines.size()).c_str());
      for (const auto& line : leaks.lines) std::printf("  %s\n", line.c_str());
    }
  }
  // Standard error is the host's log capture while the Host lives: report after it.
  if (failure) {
    std::fprintf(stderr, "hostsim: %s\n", failure->c_str());
    return 2;
  }
  return 0;
}
