// Descriptors of the host's own session (the channel, the lock file), which an isolated child
// must not hold. Every other descriptor stays in the child: a loaded library's or a PKCS#11
// module's belongs to state the child shares.
#pragma once

namespace torvel::posix {

// Marks `fd` as the host's own until UnmarkHostDescriptor; a few at most.
void MarkHostDescriptor(int fd);
void UnmarkHostDescriptor(int fd);
// Closes every marked descriptor: in an isolated child.
void CloseHostDescriptors();

}  // namespace torvel::posix
