#pragma once

#include "platform/FolderFiles.h"

namespace kor {

// $XDG_DATA_HOME and $HOME of this process; without $HOME, the home folder of the account.
UserEnvironment userEnvironmentOfProcess();

}  // namespace kor
