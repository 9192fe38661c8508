// Tells the host the path of each top-level document once its DOM is ready (the start-up benchmark's mark).
// The host calls this function with its settings.
(function (settings) {
  document.addEventListener('DOMContentLoaded', function () {
    window.webkit.messageHandlers[settings.handler].postMessage(location.pathname);
  });
})
