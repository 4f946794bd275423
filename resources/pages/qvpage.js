// The script every local page of the hub shares: page calls to the hub as "callzel" addresses whose
// segments are encoded with encodeURIComponent, sent one at a time (a page call is a navigation, and a
// second one started at once would replace the first), and the page functions the hub calls.
(function () {
  'use strict';
  var queue = [];
  var sending = false;

  function callUrl(command, params) {
    var url = 'callzel://' + encodeURIComponent(command);
    if (params) {
      Object.keys(params).forEach(function (key) {
        url += '/' + encodeURIComponent(key) + '/' + encodeURIComponent(String(params[key]));
      });
    }
    return url;
  }

  function sendNext() {
    if (!queue.length) {
      sending = false;
      return;
    }
    sending = true;
    window.location.href = queue.shift();
    setTimeout(sendNext, 0);
  }

  function call(command, params) {
    queue.push(callUrl(command, params));
    if (!sending) sendNext();
  }

  // A page function the hub may call by name.
  function register(name, fn) {
    if (typeof fn === 'function' && /^[A-Za-z_][A-Za-z0-9_]*$/.test(name)) window[name] = fn;
  }

  var state = { initialized: false, signedIn: false, installed: false };
  register('initializeComplete', function () { state.initialized = true; document.documentElement.classList.add('ready'); });
  register('afterLogin', function () { state.signedIn = true; });
  register('afterLogout', function () { state.signedIn = false; });
  register('finishInstall', function () { state.installed = true; });
  register('pageState', function () { return JSON.stringify(state); });

  window.Quilvane = { callUrl: callUrl, call: call, register: register };
})();
