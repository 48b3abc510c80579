// A server that can be taken off the network and put back on the same port,
// for the outage mode: while stopped, connecting is refused outright and
// every connection that was open is dropped, as when a host goes down.
export function switchableListener(server, { host, port }) {
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  let boundPort = port;
  let listening = false;

  function start() {
    if (listening) return Promise.resolve(boundPort);
    return new Promise((resolve, reject) => {
      const failed = (error) => reject(error);
      server.once('error', failed);
      // After the first start the port is fixed, also when it was chosen by
      // the system (port 0), so the origin comes back where it was.
      server.listen(boundPort, host, () => {
        server.off('error', failed);
        boundPort = server.address().port;
        listening = true;
        resolve(boundPort);
      });
    });
  }

  function stop() {
    if (!listening) return Promise.resolve();
    listening = false;
    return new Promise((resolve) => {
      server.close(() => resolve());
      for (const socket of sockets) socket.destroy();
    });
  }

  return {
    start,
    stop,
    get port() { return boundPort; },
    get listening() { return listening; },
  };
}
