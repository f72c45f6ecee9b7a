/*
 * Joins a native thread by its wxWidgets thread id, waiting in pthread_join until it ends.
 */
#include "KVThreadJoin.h"

#include <pthread.h>

void JoinNativeThread(wxThreadIdType id)
{
    pthread_join(static_cast<pthread_t>(id), nullptr);
}
