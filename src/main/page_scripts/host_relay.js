// Bridge world: passes invoke events from the page to the host's message handler and its answers back as
// events. Event details are JSON text: plain strings cross between worlds where objects would not. The host
// calls this function with its settings.
(function (settings) {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[settings.handler];
  if (!channel) return;
  function answer(id, ok, value) {
    var detail = JSON.stringify(ok ? { id: id, ok: true, value: value === undefined ? null : value }
                                   : { id: id, ok: false, error: value });
    document.dispatchEvent(new CustomEvent(settings.replyEvent, { detail: detail }));
  }
  function asText(error) {
    return error && typeof error.message === 'string' ? error.message : String(error);
  }
  document.addEventListener(settings.invokeEvent, function (event) {
    var call;
    try {
      call = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    if (!call || typeof call !== 'object') return;
    try {
      channel.postMessage({ cmd: call.cmd, args: call.args }).then(function (value) {
        answer(call.id, true, value);
      }, function (error) {
        answer(call.id, false, asText(error));
      });
    } catch (error) {
      answer(call.id, false, asText(error));
    }
  });
})
