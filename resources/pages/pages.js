// The hub's own small pages: a retry button asks the hub to load the page again.
document.addEventListener('DOMContentLoaded', function () {
  var retry = document.getElementById('retry');
  if (retry) retry.addEventListener('click', function () { Quilvane.call('refresh'); });
});
