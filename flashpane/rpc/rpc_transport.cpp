// RPC transport: header, channel choice, sending and the per-thread wait.
#include "rpc_transport.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

int rpcChannelFd[RPC_CHANNEL_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
pthread_key_t rpcWaitKey;

const char* const rpcChannelPath[RPC_CHANNEL_COUNT] = {
    "/dev/rpc0", "/dev/rpc1", "/dev/rpc4",  "/dev/rpc5",
    "/dev/rpc8", "/dev/rpc9", "/dev/rpc14", "/dev/rpc15",
};

namespace
{

pthread_mutex_t openLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> rpcOpened{false};

// Wait blocks live as long as their thread.
void freeWaitBlock(void* block)
{
    std::free(block);
}

// Null before openRPC made the key.
RPC_WAIT_BLOCK* waitBlock()
{
    if (!rpcOpened.load())
        return nullptr;
    return static_cast<RPC_WAIT_BLOCK*>(pthread_getspecific(rpcWaitKey));
}

int channelSlot(uint32_t flags)
{
    bool alt = (flags & RPC_ALT_CHANNEL) != 0;
    if (flags & RPC_GROUP_C)
        return alt ? 4 : 6;
    if (flags & RPC_GROUP_A)
        return alt ? 2 : 7;
    if (flags & RPC_GROUP_B)
        return alt ? 1 : 0;
    return alt ? 3 : 5;
}

// Undoes the arming of a blocking send that did not go out whole.
void disarmReply()
{
    RPC_WAIT_BLOCK* block = waitBlock();
    if (block == nullptr || !block->armed)
        return;
    block->armed = 0;
    pthread_sigmask(SIG_SETMASK, &block->savedMask, nullptr);
}

} // namespace

int openRPC()
{
    pthread_mutex_lock(&openLock);
    if (rpcOpened) {
        pthread_mutex_unlock(&openLock);
        return 0;
    }
    int fds[RPC_CHANNEL_COUNT];
    for (int i = 0; i < RPC_CHANNEL_COUNT; ++i) {
        fds[i] = open(rpcChannelPath[i], O_RDWR);
        if (fds[i] < 0) {
            std::printf("ERROR; return code from open() is %d\n", fds[i]);
            while (i-- > 0)
                close(fds[i]);
            pthread_mutex_unlock(&openLock);
            return -1;
        }
    }
    int rc = pthread_key_create(&rpcWaitKey, freeWaitBlock);
    if (rc != 0) {
        std::printf("ERROR; return code from pthread_key_create() is %d\n", rc);
        for (int fd : fds)
            close(fd);
        pthread_mutex_unlock(&openLock);
        return -1;
    }
    std::memcpy(rpcChannelFd, fds, sizeof fds);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = sig_none;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(RPC_REPLY_SIGNAL, &action, nullptr);
    rpcOpened = true;
    pthread_mutex_unlock(&openLock);
    return 0;
}

void sig_none(int)
{
    int savedErrno = errno;
    RPC_WAIT_BLOCK* block = waitBlock();
    if (block == nullptr) {
        static const char message[] = "**********Error in sig_none**********\n";
        ssize_t ignored =
            write(STDOUT_FILENO, message, sizeof message - 1); // puts is not signal-safe
        (void)ignored;
    } else {
        block->done = 1;
    }
    errno = savedErrno;
}

RPC_CLIENT initRPCClient(uint32_t flags, uint32_t programNumber, uint32_t versionNumber)
{
    RPC_CLIENT client;
    client.flags = flags;
    client.programNumber = programNumber;
    client.versionNumber = versionNumber;
    client.peerId = -1;
    return client;
}

uint32_t getTaskId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

RPC_STRUCT fillRPCHeader(const RPC_CLIENT* client, void* replyBuffer)
{
    RPC_STRUCT header;
    header.programNumber = client->programNumber;
    header.versionNumber = client->versionNumber;
    header.procedureNumber = 0;
    header.taskId = (client->flags & RPC_BLOCKING) ? getTaskId() : 0;
    header.peerId = static_cast<uint32_t>(client->peerId);
    header.paramSize = 0;
    // The reply address is a 32-bit word of the wire.
    header.replyAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(replyBuffer));
    return header;
}

bool_t xdr_RPC_STRUCT(XDR* xdrs, RPC_STRUCT* header)
{
    return xdr_u_long(xdrs, &header->programNumber) && xdr_u_long(xdrs, &header->versionNumber) &&
           xdr_u_long(xdrs, &header->procedureNumber) && xdr_u_long(xdrs, &header->taskId) &&
           xdr_u_long(xdrs, &header->peerId) && xdr_u_long(xdrs, &header->paramSize) &&
           xdr_u_int(xdrs, &header->replyAddress);
}

int submitRPCMessage(RPC_STRUCT* header, uint32_t procedureNumber, uint32_t flags, xdrproc_t xdrArg,
                     void* argp, uint32_t argSize, int* count)
{
    if (count)
        *count = -1;
    header->procedureNumber = procedureNumber;
    // Cleared, so the bytes the encoder skips carry nothing stale to the peer.
    char* buffer = static_cast<char*>(std::calloc(1, size_t(RPC_HEADER_SIZE) + argSize));
    if (buffer == nullptr) {
        std::printf("cnt: %d, size_ToShm: %d\n", -1, static_cast<int>(RPC_HEADER_SIZE + argSize));
        return 1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buffer + RPC_HEADER_SIZE, argSize, XDR_ENCODE);
    if (!xdrArg(&xdrs, argp, LASTUNSIGNED)) {
        std::puts("XDR error ");
        std::exit(1);
    }
    header->paramSize = XDR_GETPOS(&xdrs);
    xdrmem_create(&xdrs, buffer, RPC_HEADER_SIZE, XDR_ENCODE);
    if (!xdr_RPC_STRUCT(&xdrs, header)) {
        std::puts(" XDR_RPC_STRUCT error ");
        std::exit(1);
    }
    uint32_t length = header->paramSize + XDR_GETPOS(&xdrs);
    int written = writeRPCDevice(flags, buffer, length);
    std::free(buffer);
    if (count)
        *count = written;
    if (written == static_cast<int>(length))
        return 0;
    std::printf("cnt: %d, size_ToShm: %d\n", written, static_cast<int>(length));
    // No reply is waited for: give the thread its signal mask back.
    if (flags & RPC_BLOCKING)
        disarmReply();
    return 1;
}

int submitRPC(RPC_STRUCT* header, uint32_t procedureNumber, uint32_t flags, xdrproc_t xdrArg,
              void* argp, uint32_t argSize)
{
    return submitRPCMessage(header, procedureNumber, flags, xdrArg, argp, argSize, nullptr);
}

int writeRPCDevice(uint32_t flags, const char* buffer, uint32_t length)
{
    if (!rpcOpened.load()) {
        errno = EBADF; // no channel is open yet
        return -1;
    }
    int fd = rpcChannelFd[channelSlot(flags)];
    RPC_WAIT_BLOCK* block = waitBlock();
    if (block == nullptr) {
        block = static_cast<RPC_WAIT_BLOCK*>(std::calloc(1, sizeof(RPC_WAIT_BLOCK)));
        if (block == nullptr || pthread_setspecific(rpcWaitKey, block) != 0) {
            std::free(block);
            errno = ENOMEM;
            return -1;
        }
    }
    if (flags & RPC_BLOCKING) {
        // Blocked before the write, so a quick reply is held pending.
        sigemptyset(&block->replySet);
        sigaddset(&block->replySet, RPC_REPLY_SIGNAL);
        pthread_sigmask(SIG_BLOCK, &block->replySet, &block->savedMask);
        block->done = 0;
        block->armed = 1;
    }
    return static_cast<int>(write(fd, buffer, length));
}

void waitReply()
{
    RPC_WAIT_BLOCK* block = waitBlock();
    if (block == nullptr || !block->armed) {
        std::puts("**********Error in waitReply**********");
        return;
    }
    block->waitMask = block->savedMask;
    sigdelset(&block->waitMask, RPC_REPLY_SIGNAL);
    while (!block->done)
        sigsuspend(&block->waitMask);
    block->armed = 0;
    pthread_sigmask(SIG_SETMASK, &block->savedMask, nullptr);
}
