-- The four programs of vm_vs_lua.cpp in Lua, written as the same steps (an
-- explicit compare-and-branch loop, not a numeric for). Usage:
--   lua5.4 vm_vs_lua.lua CASE      (loop, fib, concat, array)
--   luajit -joff vm_vs_lua.lua CASE  (the same under LuaJIT's interpreter)
-- prints the CPU seconds of the run.

local cases = {}

function cases.loop()
  local sum, i = 0, 1
  while i <= 50000000 do
    sum = sum + i
    i = i + 1
  end
  return sum == 1250000025000000
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

function cases.fib()
  return fib(35) == 9227465
end

function cases.concat()
  local s, i = "", 0
  while i < 100000 do
    s = s .. "x"
    i = i + 1
  end
  return #s == 100000
end

function cases.array()
  local a, total, r = {}, 0, 1
  while r <= 16 do
    local i = 1
    while i <= 1000000 do
      a[i] = i
      i = i + 1
    end
    i = 1
    while i <= 1000000 do
      total = total + a[i]
      i = i + 1
    end
    r = r + 1
  end
  return total == 8000008000000
end

local run = cases[arg[1]]
if not run then
  io.stderr:write("unknown case\n")
  os.exit(1)
end
local start = os.clock()
local right = run()
local seconds = os.clock() - start
if not right then
  io.stderr:write(arg[1] .. ": wrong result\n")
  os.exit(1)
end
print(string.format("%.6f", seconds))
