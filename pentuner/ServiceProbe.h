#pragma once

// Whether something listens on the loopback TCP port, read from the
// system's socket tables: the service sees nothing of the look (a
// connection, even one that says nothing, is a client it has to serve).
bool ServiceListens(int port);
