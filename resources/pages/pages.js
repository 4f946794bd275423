// The hub's own small pages: a retry button asks the hub to try again; when the service still cannot be
// reached, the hub says so through "retryFailed" and the page shows when it last tried.
document.addEventListener('DOMContentLoaded', function () {
  var retry = document.getElementById('retry');
  var note = document.getElementById('retryNote');
  if (retry) retry.addEventListener('click', function () { Quilvane.call('refresh'); });
  Quilvane.register('retryFailed', function () {
    if (note) {
      var now = new Date();
      var two = function (n) { return (n < 10 ? '0' : '') + n; };
      note.textContent = note.getAttribute('data-text') + ' ' + two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds());
      note.hidden = false;
    }
    return '';
  });
});
