// What the output tests reach of the channel beyond what the job uses: a
// plain file opened in place (a run writes only staged files) and the error
// status read without throwing.
#pragma once
#include <string>

#include "output/files/output_channel.h"

namespace hillcast {

class OutputChannelTestPeer {
 public:
  static void OpenPlain(OutputChannel& out, const std::string& name) { out.OpenOutput(name); }
  static int ErrorStatus(const OutputChannel& out) { return out.error_status(); }
  static bool IsOpen(const OutputChannel& out) { return out.is_open(); }
};

}  // namespace hillcast
