#pragma once
// Why a decode gave no pixels.
#include <QString>

enum class KestDecodeFailure {
    none,
    missing,         // nothing at the path
    notRegularFile,  // a folder, FIFO, device node or socket
    unreadable,      // no permission, or the read failed
    empty,           // a file of no bytes
    unsupported,     // no decoder of the chain knows the bytes
    corrupt,         // a decoder knows the format but could not decode it
    tooLarge,        // the stated canvas is beyond what is ever decoded
    noSuchFrame,     // the frame asked for is not in the file
};

// The English reason for a failure ("No such file", "Not a regular file" …); empty for none.
QString kestDecodeFailureText(KestDecodeFailure failure);
