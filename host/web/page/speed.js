// SPDX-License-Identifier: MIT
// The machine the drawings paint at: a menu of the period machines (the
// module's table, so the page holds no copy of it), chosen at start by
// ?speed=NAME in the address, and kept there when the menu changes it so a
// reload or a bookmark keeps the machine. "max" (the default) is unpaced.
import * as explorer from './explorer.js';
import { say, warn } from './messages.js';

let select = null;

let machines = [];

export function speedName() { return select ? select.value : 'max'; }

// The machine a movie paints at: the page's, or at max the fastest period one.
export function movieSpeed() {
  const name = speedName() === 'max' ? '486dx2-66' : speedName();
  return machines.find((m) => m.name === name) ?? { name, machine: name };
}

function describe(machine) {
  return machine.name === 'max' ? 'Drawing as fast as this computer can.'
                                : 'Drawing at the pace of a ' + machine.machine + '.';
}

function choose(table, name, keepInAddress) {
  const machine = table.find((m) => m.name === name);
  if (!machine || !explorer.setSpeed(name)) return false;
  select.value = name;
  say(describe(machine));
  if (keepInAddress) {
    const url = new URL(location.href);
    if (name === 'max') url.searchParams.delete('speed');
    else url.searchParams.set('speed', name);
    history.replaceState(history.state, '', url);
  }
  return true;
}

// Fills the menu once the module runs; `wanted` is ?speed='s value (null
// for none); `done` gives the keys back to the screen after a choice.
export function installSpeed(menu, wanted, done) {
  select = menu;
  const table = explorer.speedTable();
  machines = table;
  for (const machine of table) {
    const option = document.createElement('option');
    option.value = machine.name;
    option.textContent = machine.name === 'max' ? 'max (this computer)' : machine.machine;
    select.append(option);
  }
  select.value = 'max';
  if (wanted !== null && !choose(table, wanted, false))
    warn('egabrot: ?speed= takes one of ' + table.map((m) => m.name).join(', ') +
         ', not "' + wanted.slice(0, 40) + '"; drawing at max');
  select.addEventListener('change', () => {
    choose(table, select.value, true);
    done();
  });
}
