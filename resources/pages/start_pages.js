// What the hub's start, cloud and header pages share: their texts in each language the hub speaks, the
// buttons that name their command (data-command, with data-params "key=value;..."), the questions a page
// asks the hub when it opens (body data-queries, "command:key=value ..."), and the page functions the hub
// answers with. Everything the hub gives is put in as text, never as markup; nothing is loaded from the
// network.
(function () {
  'use strict';

  var TEXTS = {
    en: {
      'home.title': 'Quilvane',
      'home.lead': 'Start an application, open a recent project or look through your materials.',
      'velmora.name': 'Velmora',
      'velmora.lead': 'Drawing and painting',
      'brisel.name': 'Brisel',
      'brisel.lead': 'Animation',
      'ostrane.name': 'Ostrane',
      'ostrane.lead': '3D modelling',
      'gulvane.name': 'Gulvane',
      'gulvane.lead': '3D coordination',
      'launch.velmora': 'Start Velmora',
      'launch.brisel': 'Start Brisel',
      'launch.ostrane': 'Start Ostrane',
      'launch.gulvane': 'Start Gulvane',
      'software.installed': 'Installed version {0}',
      'software.missing': 'Not installed on this computer',
      'recent.title': 'Recent projects',
      'recent.none': 'No recent projects yet.',
      'documents.open': 'All projects',
      'materials.title': 'Materials',
      'materials.lead': 'Brushes, tones, images, 3D characters and more, shared by every application.',
      'materials.updates': 'Updates for {0} materials',
      'materials.open': 'Open the materials',
      'news.title': 'News',
      'news.open': 'Read the news',
      'offline.title': 'The service cannot be reached',
      'offline.text': 'News, sign-in and cloud contents come back when the connection does. Everything on this computer works as usual.',
      'kindle.name': 'Kindle books',
      'kindle.lead': 'Make a Kindle book from a drawing project.',
      'kindle.list': 'Choose a project',
      'kindle.preview': 'Kindle preview tool',
      'epub.name': 'EPUB books',
      'epub.lead': 'Make an EPUB book from a drawing project.',
      'epub.list': 'Choose a project',
      'fanzine.name': 'Fanzines',
      'fanzine.lead': 'Make a fanzine from a drawing project, for print or for the web.',
      'fanzine.list': 'Choose a project',
      'pixiv.name': 'Post online',
      'pixiv.lead': 'Share finished pictures from a drawing project on a picture community.',
      'pixiv.how': 'Open the project in Velmora and post it from there.',
      'output.velmora': 'The output is made by Velmora.',
      'cloud.name': 'Cloud',
      'cloud.lead': 'Keep your projects, materials and settings in the cloud.',
      'cloud.usage': 'Storage used',
      'cloud.usageValue': '{0} of {1}',
      'cloud.usageUnknown': 'Not known yet: sign in to see it.',
      'cloud.settings': 'Cloud settings',
      'cloud.environment': 'Environment backups',
      'cloud.lastBackup': 'Last backup of the settings: {0}',
      'cloud.noBackup': 'No backup of the settings yet.',
      'setting.name': 'Cloud settings',
      'setting.lead': 'Choose what is kept in step with the cloud.',
      'setting.global': 'Synchronise with the cloud',
      'setting.env': 'Back up the application settings',
      'setting.material': 'Synchronise materials',
      'setting.save': 'Save',
      'setting.back': 'Back',
      'setting.saved': 'Saved.',
      'header.fanzine': 'Choose the project for your fanzine below.',
      'header.kindle': 'Choose the project for your Kindle book below.',
      'header.epub': 'Choose the project for your EPUB book below.',
      'header.back': 'Back',
      'buy.name': 'Add-ons',
      'buy.lead': 'Add-ons and material packages are offered on the service.',
      'buy.materials': 'Look for materials',
      'buy.back': 'Back to the start'
    },
    ja: {
      'home.title': 'Quilvane',
      'home.lead': 'アプリケーションの起動、最近のプロジェクト、素材をここから。',
      'velmora.name': 'Velmora',
      'velmora.lead': 'イラスト・ペイント',
      'brisel.name': 'Brisel',
      'brisel.lead': 'アニメーション',
      'ostrane.name': 'Ostrane',
      'ostrane.lead': '3Dモデリング',
      'gulvane.name': 'Gulvane',
      'gulvane.lead': '3Dコーディネート',
      'launch.velmora': 'Velmoraを起動',
      'launch.brisel': 'Briselを起動',
      'launch.ostrane': 'Ostraneを起動',
      'launch.gulvane': 'Gulvaneを起動',
      'software.installed': 'インストール済みのバージョン {0}',
      'software.missing': 'このコンピューターにはインストールされていません',
      'recent.title': '最近のプロジェクト',
      'recent.none': '最近のプロジェクトはまだありません。',
      'documents.open': 'すべてのプロジェクト',
      'materials.title': '素材',
      'materials.lead': 'ブラシ、トーン、画像、3Dキャラクターなど、すべてのアプリケーションで使えます。',
      'materials.updates': '{0}件の素材に更新があります',
      'materials.open': '素材を開く',
      'news.title': 'お知らせ',
      'news.open': 'お知らせを読む',
      'offline.title': 'サービスに接続できません',
      'offline.text': 'お知らせ、サインイン、クラウドの内容は接続が戻ると表示されます。このコンピューターの作業はこれまでどおりできます。',
      'kindle.name': 'Kindle本',
      'kindle.lead': 'イラストのプロジェクトからKindle本を作ります。',
      'kindle.list': 'プロジェクトを選ぶ',
      'kindle.preview': 'Kindleプレビューツール',
      'epub.name': 'EPUB本',
      'epub.lead': 'イラストのプロジェクトからEPUB本を作ります。',
      'epub.list': 'プロジェクトを選ぶ',
      'fanzine.name': '同人誌',
      'fanzine.lead': 'イラストのプロジェクトから印刷用やWeb用の同人誌を作ります。',
      'fanzine.list': 'プロジェクトを選ぶ',
      'pixiv.name': 'オンライン投稿',
      'pixiv.lead': '仕上げた絵をイラストコミュニティで公開します。',
      'pixiv.how': 'プロジェクトをVelmoraで開き、そこから投稿してください。',
      'output.velmora': '書き出しはVelmoraが行います。',
      'cloud.name': 'クラウド',
      'cloud.lead': 'プロジェクト、素材、設定をクラウドに保管します。',
      'cloud.usage': '使用容量',
      'cloud.usageValue': '{1}中 {0}',
      'cloud.usageUnknown': 'まだわかりません。サインインすると表示されます。',
      'cloud.settings': 'クラウドの設定',
      'cloud.environment': '環境のバックアップ',
      'cloud.lastBackup': '設定の最後のバックアップ: {0}',
      'cloud.noBackup': '設定のバックアップはまだありません。',
      'setting.name': 'クラウドの設定',
      'setting.lead': 'クラウドと同期する内容を選びます。',
      'setting.global': 'クラウドと同期する',
      'setting.env': 'アプリケーションの設定をバックアップする',
      'setting.material': '素材を同期する',
      'setting.save': '保存',
      'setting.back': '戻る',
      'setting.saved': '保存しました。',
      'header.fanzine': '同人誌にするプロジェクトを下から選んでください。',
      'header.kindle': 'Kindle本にするプロジェクトを下から選んでください。',
      'header.epub': 'EPUB本にするプロジェクトを下から選んでください。',
      'header.back': '戻る',
      'buy.name': 'アドオン',
      'buy.lead': 'アドオンと素材パッケージはサービスで提供されています。',
      'buy.materials': '素材を探す',
      'buy.back': 'スタートに戻る'
    }
  };

  var language = 'en';
  var state = { online: false, versions: {}, materialUpdates: 0, usage: null, backup: null, setting: null, saved: null, savedNote: false };

  function text(key) {
    var table = TEXTS[language] || TEXTS.en;
    var value = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : TEXTS.en[key];
    return value === undefined ? key : value;
  }

  // {0}, {1} ... replaced by the values, as text.
  function format(key, values) {
    return text(key).replace(/\{(\d+)\}/g, function (all, index) {
      var value = values[Number(index)];
      return value === undefined || value === null ? '' : String(value);
    });
  }

  // A count of bytes in the unit that suits it; a text that is no count stays as it is.
  function size(bytes) {
    var value = Number(bytes);
    if (bytes === '' || !isFinite(value) || value < 0) return String(bytes);
    var units = ['B', 'KB', 'MB', 'GB', 'TB'], unit = 0;
    while (value >= 1024 && unit < units.length - 1) { value /= 1024; ++unit; }
    return (unit === 0 || value >= 100 ? Math.round(value) : Math.round(value * 10) / 10) + ' ' + units[unit];
  }

  function each(selector, fn) { Array.prototype.forEach.call(document.querySelectorAll(selector), fn); }
  function byId(id) { return document.getElementById(id); }
  function setText(id, value) { var element = byId(id); if (element) element.textContent = value; }
  function show(id, shown) { var element = byId(id); if (element) element.hidden = !shown; }

  function render() {
    each('[data-text]', function (element) { element.textContent = text(element.getAttribute('data-text')); });
    var title = document.body.getAttribute('data-title');
    if (title) document.title = text(title);
    document.documentElement.lang = language;
    each('[data-software]', function (element) {
      var version = state.versions[element.getAttribute('data-software')];
      if (element.tagName === 'BUTTON') element.disabled = !version;
      else element.textContent = version ? format('software.installed', [version]) : text('software.missing');
    });
    show('offlineNotice', !state.online);
    show('onlineNews', state.online);
    each('[data-online]', function (element) { element.disabled = !state.online; });
    setText('materialUpdates', state.materialUpdates > 0 ? format('materials.updates', [state.materialUpdates]) : '');
    if (byId('usage')) {
      var known = state.usage && state.usage.max !== '';
      setText('usage', known ? format('cloud.usageValue', [size(state.usage.use), size(state.usage.max)]) : text('cloud.usageUnknown'));
      var bar = byId('usageBar');
      if (bar) {
        var max = known ? parseFloat(state.usage.max) : NaN, use = known ? parseFloat(state.usage.use) : NaN;
        var share = max > 0 && use >= 0 ? Math.min(1, use / max) : 0;
        bar.style.width = Math.round(share * 100) + '%';
      }
    }
    if (byId('lastBackup')) setText('lastBackup', state.backup ? format('cloud.lastBackup', [state.backup]) : text('cloud.noBackup'));
    show('savedNote', state.savedNote);
    renderSetting();
  }

  function renderSetting() {
    var global = byId('global');
    if (!global || !state.setting) return;
    global.checked = state.setting.global;
    byId('env').checked = state.setting.env;
    byId('material').checked = state.setting.material;
    byId('env').disabled = byId('material').disabled = !state.setting.global;
  }

  // "key=value;key=value" as an object.
  function parameters(text) {
    var out = null;
    (text || '').split(';').forEach(function (pair) {
      var at = pair.indexOf('=');
      if (at <= 0) return;
      out = out || {};
      out[pair.slice(0, at)] = pair.slice(at + 1);
    });
    return out;
  }

  function ask(query) {
    var at = query.indexOf(':');
    if (at < 0) Quilvane.call(query);
    else Quilvane.call(query.slice(0, at), parameters(query.slice(at + 1)));
  }

  function addRecent(list, entry) {
    var item = document.createElement('li');
    var button = document.createElement('button');
    button.type = 'button';
    var thumb = String(entry.thumb || '');
    // Pictures only as data the hub handed over: nothing is fetched.
    if (thumb.indexOf('data:image/') === 0 && thumb.length > 'data:image/png;base64,'.length) {
      var image = document.createElement('img');
      image.alt = '';
      image.src = thumb;
      button.appendChild(image);
    }
    var name = document.createElement('span');
    name.textContent = String(entry.name || '');
    button.appendChild(name);
    var uuid = String(entry.uuid || '');
    button.addEventListener('click', function () { Quilvane.call('doProjectFile', { uuid: uuid }); });
    item.appendChild(button);
    list.appendChild(item);
  }

  var register = Quilvane.register;
  register('setServer', function (notice, locale) {
    language = /^ja/i.test(String(locale || '')) ? 'ja' : 'en';
    render();
    return '';
  });
  register('setConnectionState', function (online) { state.online = String(online) === '1'; render(); return ''; });
  register('setSoftwareInfo', function (software, version) {
    if (software) state.versions[String(software).toLowerCase()] = version ? String(version) : '';
    render();
    return '';
  });
  register('setCountInfo', function (materialUpdates) {
    state.materialUpdates = parseInt(materialUpdates, 10) || 0;
    render();
    return '';
  });
  register('setProjectHistory', function (json) {
    var list = byId('recent');
    if (!list) return '';
    while (list.firstChild) list.removeChild(list.firstChild);
    var entries = {};
    try { entries = json ? JSON.parse(String(json)) : {}; } catch (e) { entries = {}; }
    Object.keys(entries).sort(function (a, b) { return Number(a) - Number(b); }).forEach(function (key) {
      if (entries[key] && typeof entries[key] === 'object') addRecent(list, entries[key]);
    });
    show('recentEmpty', !list.firstChild);
    return '';
  });
  register('setCloudUsage', function (max, use) {
    state.usage = { max: max === undefined ? '' : String(max), use: use === undefined ? '' : String(use) };
    render();
    return '';
  });
  register('setLastEnvBackup', function (stamp) { state.backup = stamp ? String(stamp) : null; render(); return ''; });
  // A fourth argument "1": the hub refused the change and gives back the switches it keeps, so nothing
  // was saved.
  register('setCloudSetting', function (global, env, material, refused) {
    state.setting = { global: String(global) === '1', env: String(env) === '1', material: String(material) === '1' };
    state.saved = JSON.stringify(state.setting);
    if (String(refused) === '1') state.savedNote = false;
    render();
    return '';
  });
  // "1" when the page holds what was last given or saved, "0" when the user changed something.
  register('checkCloudSetting', function () {
    return !state.setting || JSON.stringify(state.setting) === state.saved ? '1' : '0';
  });
  register('getSettingValue', function () {
    var s = state.setting || { global: false, env: false, material: false };
    return [s.global ? '1' : '0', s.env ? '1' : '0', s.material ? '1' : '0'].join(',');
  });

  function bindSetting() {
    ['global', 'env', 'material'].forEach(function (id) {
      var box = byId(id);
      if (!box) return;
      box.addEventListener('change', function () {
        state.setting = state.setting || { global: false, env: false, material: false };
        state.setting[id] = box.checked;
        state.savedNote = false;
        render();
      });
    });
    var save = byId('save');
    if (save) save.addEventListener('click', function () {
      var values = window.getSettingValue().split(',');
      state.saved = JSON.stringify(state.setting);
      state.savedNote = true;
      render();
      Quilvane.call('saveCloudSetting', { global: values[0], env: values[1], material: values[2] });
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    render();
    each('button[data-command]', function (button) {
      button.addEventListener('click', function () {
        Quilvane.call(button.getAttribute('data-command'), parameters(button.getAttribute('data-params')));
      });
    });
    bindSetting();
    (document.body.getAttribute('data-queries') || '').split(/\s+/).forEach(function (query) { if (query) ask(query); });
  });
})();
