// The project and document pages' side of the page bridge: commands go to the hub as "callzel" addresses,
// and the hub calls the page functions each page defines on window. Texts from the hub are put in as
// text only, never as markup.
"use strict";

function sendCommand(name, parameters) {
  var url = "callzel://" + encodeURIComponent(name);
  if (parameters) {
    Object.keys(parameters).forEach(function (key) {
      url += "/" + encodeURIComponent(key) + "/" + encodeURIComponent(String(parameters[key]));
    });
  }
  window.location.href = url;
}

function setText(id, text) {
  var element = document.getElementById(id);
  if (element) element.textContent = text === undefined || text === null ? "" : String(text);
}

function showPicture(id, url) {
  var element = document.getElementById(id);
  if (!element) return;
  // Only local files: the hub sends file addresses of its own.
  if (typeof url === "string" && url.indexOf("file://") === 0) element.src = url;
}

// Buttons name their command in data-command.
function bindButtons() {
  var buttons = document.querySelectorAll("[data-command]");
  Array.prototype.forEach.call(buttons, function (button) {
    button.addEventListener("click", function () {
      sendCommand(button.getAttribute("data-command"));
    });
  });
}

// The hub answers the initialisation with every value, then initializeComplete.
function startPage(initializeCommand) {
  window.initializeComplete = function () {
    document.body.setAttribute("data-ready", "1");
  };
  document.addEventListener("DOMContentLoaded", function () {
    bindButtons();
    sendCommand(initializeCommand);
  });
}

// Shared page functions of the project pages.
window.setProject = function (name, time) {
  setText("projectName", name);
  setText("projectTime", time);
};
window.setProjectThumbnailPath = function (url) {
  showPicture("projectThumbnail", url);
};
