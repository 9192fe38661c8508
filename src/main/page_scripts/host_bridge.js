// Page world: defines window.__DESKTOP_HOST__ = { name, version, identifier, invoke(cmd, args) → Promise }.
// The host calls this function with its settings. invoke passes each call as a DOM event to the relay in the
// bridge world and waits for the answering event; rejections always carry plain text. The object is frozen so
// page script cannot swap `invoke` under other modules.
(function (settings) {
  var pending = new Map();
  var last = 0;
  document.addEventListener(settings.replyEvent, function (event) {
    var answer;
    try {
      answer = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    var waiting = answer && pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer.value);
    else waiting.reject(String(answer.error));
  });
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = ++last;
      var detail;
      try {
        detail = JSON.stringify({ id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        reject(error && typeof error.message === 'string' ? error.message : String(error));
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent(settings.invokeEvent, { detail: detail }));
    });
  }
  Object.defineProperty(window, '__DESKTOP_HOST__', {
    value: Object.freeze({
      name: settings.name,
      version: settings.version,
      identifier: settings.identifier,
      invoke: invoke
    }),
    writable: false,
    enumerable: false,
    configurable: false
  });
})
