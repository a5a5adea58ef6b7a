// Is_UTF8, the well-formed UTF-8 checks and the owner-file semaphore pair.
#include "KeyboardUtil.h"

#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/types.h>

int Is_UTF8(char* text)
{
    // Only ASCII and three-byte sequences count: hosts rely on two-byte
    // characters being refused.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (!p)
        return 0;
    for (;;) {
        unsigned char c = *p;
        if (c == 0)
            return 1;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            return 0;
        if ((c & 0xF0) == 0xE0) {
            if (p[1] >= 0x80 && p[2] >= 0x80) {
                p += 3;
                continue;
            }
            return 0;
        }
        return 0;
    }
}

int VkbdWellFormedCharLength(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (!p || !*p)
        return 0;
    const unsigned c = *p;
    if (c < 0x80)
        return 1;
    const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0)
        return 0;
    unsigned code = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0; // also the terminator: a character cut short
        code = code << 6 | (p[k] & 0x3F);
    }
    static const unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool VkbdIsWellFormedUtf8(const char* text)
{
    if (!text)
        return false;
    while (*text) {
        const int n = VkbdWellFormedCharLength(text);
        if (n == 0)
            return false;
        text += n;
    }
    return true;
}

namespace
{

const key_t kAppContextSemKey = 305419896;

union SemArg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// The creator sets the semaphore to 1, so the first taker does not wait for
// ever; a semaphore that exists already is used as it is.
int OpenSemaphore()
{
    int id = semget(kAppContextSemKey, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        SemArg arg;
        arg.val = 1;
        if (semctl(id, 0, SETVAL, arg) < 0)
            return -1;
        return id;
    }
    if (errno != EEXIST)
        return -1;
    return semget(kAppContextSemKey, 1, IPC_CREAT | 0666);
}

int SemOp(short op)
{
    int id = OpenSemaphore();
    if (id < 0)
        return -1;
    struct sembuf b;
    b.sem_num = 0;
    b.sem_op = op;
    b.sem_flg = SEM_UNDO;
    return semop(id, &b, 1);
}

} // namespace

int semaphore_p()
{
    return SemOp(-1);
}

int semaphore_v()
{
    return SemOp(1);
}

int VkbdUtf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    if ((lead & 0xFC) == 0xF8)
        return 5;
    if ((lead & 0xFE) == 0xFC)
        return 6;
    return 0;
}
